#pragma once
// A run display that records what run control hands it, one line a call with
// the values shown ("ShowProgramStatus Initialize a new experiment",
// "ShowRunBanner Experiment in progress|running", "HideRunBanner", ...), in
// order, so that a test of the run reads what the operator would have been
// shown without a main window.
#include "run/RunDisplay.h"

#include <QString>
#include <QStringList>

class TRecordingRunDisplay : public TRunDisplay
{
public:
    QStringList Calls;

    // The calls named name, in order (with their values).
    QStringList Of(const QString &name) const
    {
        QStringList found;
        for (const QString &call : Calls)
            if (call == name || call.startsWith(name + QLatin1Char(' ')))
                found << call;
        return found;
    }
    // Where the first call named name is in Calls, -1 when there is none.
    qsizetype IndexOf(const QString &name, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < Calls.size(); ++i)
            if (Calls[i] == name || Calls[i].startsWith(name + QLatin1Char(' ')))
                return i;
        return -1;
    }

    // The banner's words as the window would show them after these calls,
    // empty while it is down: put up by ShowRunBanner, ShowEndBanner and a
    // single scan that starts, changed by UpdateRunBanner only while it is
    // up, taken down by HideRunBanner or a hidden look.
    QString Banner() const { return FBannerUp ? FBanner : QString(); }

    void ShowProgramStatus(const QString &text) override { Add("ShowProgramStatus", text); }
    void UpdateRunBanner(const TRunBanner &banner) override
    {
        Add("UpdateRunBanner", Text(banner));
        if (FBannerUp)
            Put(banner);
    }
    void ShowRunBanner(const TRunBanner &banner) override
    {
        Add("ShowRunBanner", Text(banner));
        Put(banner);
    }
    void ShowEndBanner(const TRunBanner &banner) override
    {
        Add("ShowEndBanner", Text(banner));
        Put(banner);
    }
    void HideRunBanner() override
    {
        Add("HideRunBanner");
        FBannerUp = false;
    }
    void ShowSingleScan(const TSingleScanView &scan) override
    {
        Add("ShowSingleScan", scan.Button + (scan.Running ? QLatin1Char('|') + Text(scan.Banner) : QString())
                                  + (scan.RunShown ? QStringLiteral("|run shown") : QString()));
        if (scan.Running)
            Put(scan.Banner);
    }
    // "ShowRunButtons Start on|Stop/Pause on"; a Stop that keeps its text
    // reads "(kept)".
    void ShowRunButtons(const TRunButtons &b) override
    {
        Add("ShowRunButtons", b.StartText + On(b.Start) + QLatin1Char('|')
                                  + (b.StopText.isEmpty() ? QStringLiteral("(kept)") : b.StopText) + On(b.Stop));
    }
    // "ShowControls locked", or the controls that are on, by name and sorted,
    // then the single scan's and the quick start's buttons where they are
    // decided ("ShowControls File1 Help1 ... OneFScanBtn=off TemperatureQuickStart=off").
    void ShowControls(const TControlView &c) override { Add("ShowControls", Controls(c)); }
    void EnableRunButtons(bool start, bool stop) override { Add("EnableRunButtons", Flag(start) + " " + Flag(stop)); }
    void ShowBusyClip() override { Add("ShowBusyClip"); }
    void HideBusyClip() override { Add("HideBusyClip"); }
    void ShowDataPath(const QString &path) override { Add("ShowDataPath", path); }
    // "ShowExperimentNames Run|Two steps|Administrator"; the user's is left
    // out where it is not shown again.
    void ShowExperimentNames(const TRunNames &n) override
    {
        Add("ShowExperimentNames", n.Experiment + QLatin1Char('|') + n.Method + (n.User ? QLatin1Char('|') + *n.User : QString()));
    }
    void HideDataGraphs() override { Add("HideDataGraphs"); }
    // "ShowDelay 00:00:10|counting|Delay start of this step|Hold for method.|clip shown":
    // the time, whether it counts, the two lines and the busy bar, "-" for
    // what stays as it is.
    void ShowDelay(const TWaitView &delay) override { Add("ShowDelay", Text(delay)); }
    void ShowWait(const TWaitView &interval) override { Add("ShowWait", Text(interval)); }
    void HideDelayClip() override { Add("HideDelayClip"); }
    void ShowWaitStatus(const TWaitLines &lines) override { Add("ShowWaitStatus", lines.First + QLatin1Char('|') + lines.Second); }
    void ShowWaitingToStart(const QString &text) override { Add("ShowWaitingToStart", text); }
    // "ResetScanDisplay 5900-7200|5.900|7.200|inward"
    void ResetScanDisplay(const TScanBar &bar) override
    {
        Add("ResetScanDisplay", QStringLiteral("%1-%2|%3|%4|%5").arg(bar.Low).arg(bar.High).arg(bar.Min, bar.Max,
                                                                    bar.Inward ? QStringLiteral("inward") : QStringLiteral("outward")));
    }
    void ClearScanDisplay() override { Add("ClearScanDisplay"); }
    // "ShowScanProgress 6400|6.400 cm Time: 00:00:03|Using gain 50% x 1 for|Cell #: 2 3 "
    void ShowScanProgress(const TScanProgress &p) override
    {
        Add("ShowScanProgress", QString::number(p.Bar) + QLatin1Char('|') + p.Status + QLatin1Char('|') + p.Gain
                                    + QLatin1Char('|') + p.Cells);
    }
    void ShowRequestedSpeed(const QString &speed) override { Add("ShowRequestedSpeed", speed); }
    void ShowRequestedTemperature(const QString &temperature) override { Add("ShowRequestedTemperature", temperature); }
    void ShowRunTime(const QString &text) override { Add("ShowRunTime", text); }
    void ShowMagnetAngleLamp(const QString &color) override { Add("ShowMagnetAngleLamp", color); }
    // "ShowStepDisplay 20|3000|1|3|2|Scans completed: 0|Scans in this step:|#1": the
    // temperature, speed, step, steps, repetitions, scans done, the duration's
    // label and the scan being taken.
    void ShowStepDisplay(const TStepView &v) override
    {
        Add("ShowStepDisplay", QStringList{v.Temperature, v.Speed, v.Step, v.Steps, v.Repetitions, v.ScansDone, v.Duration,
                                           v.ScanNumber ? QLatin1Char('#') + *v.ScanNumber : QStringLiteral("-")}
                                   .join(QLatin1Char('|')));
    }
    void ClearStepDisplay() override { Add("ClearStepDisplay"); }

private:
    QString FBanner;
    bool FBannerUp = false;
    void Put(const TRunBanner &banner)
    {
        FBanner = banner.Text;
        FBannerUp = banner.Look != TBannerLook::Hidden;
    }
    static QString Text(const TRunBanner &banner) { return banner.Text + QLatin1Char('|') + RunView::LookName(banner.Look); }
    static QString Text(const TWaitView &w)
    {
        const auto or_ = [](const std::optional<QString> &text) { return text ? *text : QStringLiteral("-"); };
        const QString counting = !w.Counting ? QStringLiteral("-") : *w.Counting ? QStringLiteral("counting") : QStringLiteral("still");
        const QString clip = w.Clip == TClip::Shown    ? QStringLiteral("clip shown")
                             : w.Clip == TClip::Hidden ? QStringLiteral("clip hidden")
                                                       : QStringLiteral("-");
        return QStringList{or_(w.Time), counting, or_(w.Line1), or_(w.Line2), clip}.join(QLatin1Char('|'));
    }
    static QString On(bool on) { return on ? QStringLiteral(" on") : QStringLiteral(" off"); }
    static QString Controls(const TControlView &c)
    {
        const TControlView locked = RunView::LockedControls(QString());
        if (c.States == locked.States && c.SingleScan == locked.SingleScan && c.QuickStart == locked.QuickStart)
            return QStringLiteral("locked");
        QStringList on;
        for (auto it = c.States.begin(); it != c.States.end(); ++it)
            if (it.value())
                on << it.key();
        on.sort();
        // The two buttons decided apart from the rules, where they are.
        if (c.SingleScan)
            on << (*c.SingleScan ? QStringLiteral("OneFScanBtn=on") : QStringLiteral("OneFScanBtn=off"));
        if (c.QuickStart)
            on << (*c.QuickStart ? QStringLiteral("TemperatureQuickStart=on") : QStringLiteral("TemperatureQuickStart=off"));
        return on.join(QLatin1Char(' '));
    }
    static QString Flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
    void Add(const char *name, const QString &value = QString())
    {
        Calls << (value.isNull() ? QString::fromLatin1(name) : QString::fromLatin1(name) + QLatin1Char(' ') + value);
    }
};

#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// One request cut from a client's text: "<" target "," command ">" or
// "<" target "," command "," argument ">". The fields are trimmed of blanks
// and control characters at both ends; the argument may hold commas.
struct TRemoteMessage
{
    QByteArray Text; // from "<" to ">" inclusive
    QByteArray Target;
    QByteArray Command;
    QByteArray Argument;
};

// The framing of the remote-control protocol, kept apart from the sockets.
// One object per connection: it cuts each read into messages and keeps an
// unfinished message for the next read, within MaxMessageLength.
class TRemoteFraming
{
public:
    // Longest message (from "<" to ">") that is taken; longer ones are dropped.
    static constexpr qsizetype MaxMessageLength = 2048;
    // Longest login name looked up.
    static constexpr qsizetype MaxLoginName = 255;
    // The protocol's targets. A "<" inside a message that begins one of them
    // ("<" target ",") begins a new message: what came before it was an
    // unfinished one, which costs only itself.
    static constexpr const char *Targets[] = {"ZEV", "Machine", "Experiment", "Optics"};

    struct TRead
    {
        // The read began with "UserName=": LoginName is the rest of its first
        // line, up to the first message.
        bool HasLogin = false;
        QByteArray LoginName;
        std::vector<TRemoteMessage> Messages;
        // Complete messages dropped for their length, and carried text given up.
        int Dropped = 0;
        // Bytes looked at while cutting, each look counted: a few times the
        // text's length at most, so a hostile read costs no more than that.
        qsizetype Looked = 0;
    };

    // Cuts the text carried over from the last read followed by this read.
    TRead Feed(QByteArrayView data);
    // Adds the messages of one read to read.Messages (the batch is reused).
    void FeedInto(QByteArrayView data, TRead &read);
    // The unfinished message kept for the next read.
    const QByteArray &Pending() const { return FCarry; }
    void Reset() { FCarry.clear(); }

    // The fields of one message text as defined above (an empty command when
    // the message holds no ",").
    static QByteArray GetTarget(QByteArrayView message);
    static QByteArray GetCommand(QByteArrayView message);
    static QByteArray GetArgument(QByteArrayView message);
    static void Split(TRemoteMessage &message);

    // Whether a text begins with "UserName=" (letter case as written), and the
    // name: the rest of its first line up to any "<", not trimmed.
    static bool IsLogin(QByteArrayView text);
    static QByteArray LoginName(QByteArrayView text);

    // Whether a "<" at that position begins a message of one of the Targets.
    static bool BeginsTarget(QByteArrayView text, qsizetype at);

    // Leading and trailing bytes up to blank (and DEL) removed.
    static QByteArrayView Trim(QByteArrayView text);

    // Text from a client on its way to the screen or the notes: control
    // characters removed, then cut to at most maxLength characters.
    static QString CleanText(const QString &text, qsizetype maxLength);

private:
    QByteArray FCarry;
    QByteArray FWork;
};

#include "run/RemoteFraming.h"

namespace {

const QByteArrayView LoginPrefix("UserName=");

bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

// The message without its "<" and ">".
QByteArrayView Inner(QByteArrayView message)
{
    if (message.size() < 2)
        return {};
    return message.sliced(1, message.size() - 2);
}

}

QByteArrayView TRemoteFraming::Trim(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

QByteArray TRemoteFraming::GetTarget(QByteArrayView message)
{
    const QByteArrayView inner = Inner(message);
    const qsizetype comma = inner.indexOf(',');
    return Trim(comma < 0 ? inner : inner.first(comma)).toByteArray();
}

QByteArray TRemoteFraming::GetCommand(QByteArrayView message)
{
    const QByteArrayView inner = Inner(message);
    const qsizetype first = inner.indexOf(',');
    if (first < 0)
        return {};
    const qsizetype second = inner.indexOf(',', first + 1);
    const qsizetype end = second < 0 ? inner.size() : second;
    return Trim(inner.sliced(first + 1, end - first - 1)).toByteArray();
}

QByteArray TRemoteFraming::GetArgument(QByteArrayView message)
{
    const QByteArrayView inner = Inner(message);
    const qsizetype first = inner.indexOf(',');
    if (first < 0)
        return {};
    const qsizetype second = inner.indexOf(',', first + 1);
    if (second < 0)
        return {};
    return Trim(inner.sliced(second + 1)).toByteArray();
}

void TRemoteFraming::Split(TRemoteMessage &message)
{
    // One pass over the message for all three fields.
    const QByteArrayView inner = Inner(message.Text);
    const qsizetype first = inner.indexOf(',');
    if (first < 0) {
        message.Target = Trim(inner).toByteArray();
        message.Command.clear();
        message.Argument.clear();
        return;
    }
    message.Target = Trim(inner.first(first)).toByteArray();
    const qsizetype second = inner.indexOf(',', first + 1);
    if (second < 0) {
        message.Command = Trim(inner.sliced(first + 1)).toByteArray();
        message.Argument.clear();
    } else {
        message.Command = Trim(inner.sliced(first + 1, second - first - 1)).toByteArray();
        message.Argument = Trim(inner.sliced(second + 1)).toByteArray();
    }
}

bool TRemoteFraming::BeginsTarget(QByteArrayView text, qsizetype at)
{
    const qsizetype n = text.size();
    if (at < 0 || at >= n || text[at] != '<')
        return false;
    qsizetype i = at + 1;
    while (i < n && IsTrimmed(text[i]))
        ++i;
    for (const char *target : Targets) {
        const QByteArrayView name(target);
        if (text.sliced(i).startsWith(name)) {
            qsizetype j = i + name.size();
            while (j < n && IsTrimmed(text[j]))
                ++j;
            if (j < n && text[j] == ',')
                return true;
        }
    }
    return false;
}

bool TRemoteFraming::IsLogin(QByteArrayView text)
{
    return text.startsWith(LoginPrefix);
}

QByteArray TRemoteFraming::LoginName(QByteArrayView text)
{
    if (!IsLogin(text))
        return {};
    // A busy program reads the login and the first request as one text, often
    // with no line end between them: the name also ends where a message begins.
    QByteArrayView rest = text.sliced(LoginPrefix.size());
    for (qsizetype i = 0; i < rest.size(); ++i)
        if (rest[i] == '\r' || rest[i] == '\n' || rest[i] == '<')
            return rest.first(i).toByteArray();
    return rest.toByteArray();
}

QString TRemoteFraming::CleanText(const QString &text, qsizetype maxLength)
{
    QString clean;
    clean.reserve(qMin(text.size(), maxLength));
    for (qsizetype i = 0; i < text.size() && clean.size() < maxLength; ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control)
            continue;
        if (c.isHighSurrogate()) {
            // A pair is kept whole or not at all.
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate() && clean.size() + 2 <= maxLength) {
                clean += c;
                clean += text[++i];
            } else {
                ++i;
            }
            continue;
        }
        if (c.isSurrogate())
            continue;
        clean += c;
    }
    return clean;
}

TRemoteFraming::TRead TRemoteFraming::Feed(QByteArrayView data)
{
    TRead read;
    FeedInto(data, read);
    return read;
}

void TRemoteFraming::FeedInto(QByteArrayView data, TRead &read)
{
    read.HasLogin = false;
    read.LoginName.clear();
    read.Dropped = 0;
    read.Looked = 0;

    // A login begins a new text: what was carried over is given up.
    if (IsLogin(data))
        FCarry.clear();
    QByteArrayView text = data;
    if (!FCarry.isEmpty()) {
        FWork = FCarry;
        FWork.append(data.data(), data.size());
        FCarry.clear();
        text = FWork;
    }

    if (IsLogin(text)) {
        read.HasLogin = true;
        read.LoginName = LoginName(text);
    }

    // A message runs from the first "<" to the first ">"; text outside
    // messages is dropped. Cutting goes on while a ",", a "<" and a ">" are
    // still ahead. The positions of the last of each, and the next "<",
    // are kept so that the whole read is looked at only once.
    // Every search goes through find and findLast, which count what they pass.
    const qsizetype n = text.size();
    const auto find = [&](char c, qsizetype from) {
        const qsizetype at = text.indexOf(c, from);
        read.Looked += (at < 0 ? n : at + 1) - from;
        return at;
    };
    const auto findLast = [&](char c) {
        const qsizetype at = text.lastIndexOf(c);
        read.Looked += n - qMax<qsizetype>(at, 0);
        return at;
    };
    const qsizetype lastComma = findLast(',');
    const qsizetype lastOpen = findLast('<');
    const qsizetype lastClose = findLast('>');
    qsizetype pos = 0;
    qsizetype open = -1;
    while (lastComma >= pos && lastOpen >= pos && lastClose >= pos) {
        const qsizetype close = find('>', pos);
        if (open < pos)
            open = find('<', pos);
        if (open >= 0 && open < close) {
            // The last "<" inside that begins a message is where this one
            // begins: the text before it never got its ">".
            for (qsizetype at = close - 1; at > open; --at) {
                ++read.Looked;
                if (text[at] == '<' && BeginsTarget(text, at)) {
                    open = at;
                    break;
                }
            }
            const qsizetype length = close - open + 1;
            if (length <= MaxMessageLength) {
                TRemoteMessage message;
                message.Text = text.sliced(open, length).toByteArray();
                Split(message);
                read.Messages.push_back(std::move(message));
            } else {
                ++read.Dropped;
            }
        }
        pos = close + 1;
    }

    // What may still become a message: from the first "<" after the last ">".
    qsizetype from = qMax(pos, lastClose + 1);
    if (from < n) {
        qsizetype start = find('<', from);
        // Too long to become a message: a later "<" still may.
        if (start >= 0 && n - start >= MaxMessageLength) {
            ++read.Dropped;
            start = lastOpen;
        }
        if (start >= 0 && n - start < MaxMessageLength)
            FCarry = text.sliced(start).toByteArray();
    }
    FWork.clear();
}

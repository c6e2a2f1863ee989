#pragma once
#include <QList>
#include <QByteArray>
#include <array>
#include <cstdint>

using TStepperReply = std::array<uint8_t, 6>;

// Collects the controller's 6-byte replies across reads. A reply begins with
// the number of a unit on the chain: a byte that cannot begin one is dropped,
// however late it is read. A partial reply is also dropped when no byte has
// come for GapMs, so a stray byte cannot shift every later reply.
class TStepperFramer
{
public:
    static constexpr int ReplySize = 6;
    static constexpr uint32_t GapMs = 20;

    // The replies completed by these bytes, read now (TClock tick count).
    // With DropOnGap off the caller expires a partial reply itself (Reset).
    QList<TStepperReply> Feed(const char *bytes, qsizetype count);
    QList<TStepperReply> Feed(const QByteArray &bytes) { return Feed(bytes.constData(), bytes.size()); }
    void Reset() { FCount = 0; }
    int Pending() const { return FCount; }

    bool DropOnGap = true;
    // Units on the chain (1 to UnitCount); 0 lets any byte begin a reply.
    int UnitCount = 0;

private:
    TStepperReply FReply{};
    int FCount = 0;
    uint32_t FLastByte = 0;
};

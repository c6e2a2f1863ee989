// Feeds arbitrary bytes to the cell reader as a cell file: whatever the file
// holds, the read must end with a channel list within the limits, and the
// cell must write XML that parses again.
#include "FuzzPrompt.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"

#include <QDomDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzPrompt().Messages.clear();
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))))
        return 0;
    CellData cell;
    const bool read = cell.ReadXML(doc.documentElement());
    const int channels = cell.GetNumberOfChannels();
    if (channels < 0 || channels > CellData::MaxChannelCount)
        std::abort();
    if (read && channels != cell.NumberOfChannels)
        std::abort();
    for (ChannelData *channel : cell.GetChannelList())
        channel->SizeBuffers(-1);
    QStringList lines;
    cell.WriteXML(lines);
    QDomDocument again;
    if (!again.setContent(lines.join(QLatin1Char('\n'))))
        std::abort();
    return 0;
}

#pragma once
#include "core/RtfReaderContent.h"

class QTextDocument;

namespace RtfReading {
// Replaces the document's content with what was read; loading is no step to undo.
void BuildDocument(const TContent &content, QTextDocument *document);
}

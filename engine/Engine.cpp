/*
 * Starts each engine module in turn and stops them in roughly reverse order; the date module gets
 * no stop call.
 */
#include "engine/Engine.h"

#include "engine/DateHelper.h"
#include "engine/OFXParserWriter.h"
#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/QIFParser.h"

namespace tessaline {

void EngineStart() {
    ParsedTransactionStart();
    // Reset is stop plus start, so a repeated start also drops date settings left from before.
    DateHelperReset();
    QIFParserReset();
    ResetColumnIndexes();
    OFXParserWriterStart();
}

void EngineStop() {
    OFXParserWriterStop();
    ResetColumnIndexes();
    QIFParserStop();
    ParsedTransactionStop();
}

}  // namespace tessaline

#include "engine/Engine.h"

#include "engine/DateHelper.h"
#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/QIFParser.h"

namespace tessaline {

void EngineStart() {
    ParsedTransactionStart();
    DateHelperReset();
    QIFParserReset();
    ResetColumnIndexes();
}

void EngineStop() {
    ResetColumnIndexes();
    QIFParserStop();
    ParsedTransactionStop();
}

}  // namespace tessaline

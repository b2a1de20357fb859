#include "engine/Engine.h"

#include "engine/DateHelper.h"
#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/ParsedTransactionView.h"
#include "engine/QIFParser.h"

namespace tessaline {

void EngineStart() {
    ParsedTransactionStart();
    DateHelperReset();
    QIFParserReset();
    ResetColumnIndexes();
    ParsedTransactionViewStart();
}

void EngineStop() {
    ParsedTransactionViewStop();
    ResetColumnIndexes();
    QIFParserStop();
    ParsedTransactionStop();
}

}  // namespace tessaline

// Start and stop of the whole statement engine, every module in dependency order.
// The window and the tools start it once; tests start and stop it around every case so
// each begins with the state of a fresh program.
#pragma once

namespace tessaline {

// Model (empty account list, no securities), date knowledge (current year, preferred order
// from the locale), QIF target table and writer settings, column-index variables, view formats.
void EngineStart();
// Frees the securities and every account still alive (with the transactions they list);
// the caller must have freed the transactions it owns first. Drops the target table.
void EngineStop();

}  // namespace tessaline

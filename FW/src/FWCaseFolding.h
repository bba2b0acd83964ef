#pragma once
// The Unicode case-folding data of the Basic Multilingual Plane, generated at
// build time from CaseFolding.txt (see tools/gen_casefolding.py).

struct FWCaseFoldingEntry {
  char16_t unit;         // the code unit that folds
  char status;           // 'C', 'F', 'S' or 'T' as in CaseFolding.txt
  unsigned char length;  // number of code units in folded (1 to 3)
  char16_t folded[3];
};

extern const FWCaseFoldingEntry kFWCaseFoldingTable[];
extern const unsigned kFWCaseFoldingTableSize;

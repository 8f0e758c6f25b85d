// Strategy loading state shared with the rest of the pipeline.
//
// LoadedStrategyFiles lists the strategy sources already loaded (resolved
// file paths, or the names of in-memory texts), in load order, so that each
// is loaded once per run. The worker replaces it by a new empty list before
// parsing. Null before anything set it.
#pragma once

struct StringList;

extern StringList *LoadedStrategyFiles;

// Frees the list and leaves it null, as at start.
void StrategyLoadReset();

/*@ Import Lean import Lib.Extra */
struct P { long v; int w[2]; };

/*@ Import Coq A

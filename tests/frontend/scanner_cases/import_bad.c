/*@ Import Coq A, B */

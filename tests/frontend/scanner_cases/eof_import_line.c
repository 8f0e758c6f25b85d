#if 1
//@ Import Coq A.B
#if 1
//@ Import Isabelle x
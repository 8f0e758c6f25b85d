//@ x */ ++ y; Definition Coq z . w
int a;
//@ Extern Coq (f : Z -> Z) :: x

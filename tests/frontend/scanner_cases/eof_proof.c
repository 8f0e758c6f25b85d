int x;
/* Proof a b

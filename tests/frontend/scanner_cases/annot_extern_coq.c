/*@ Extern Coq (g : Z) */ x : y;

/* An Extern symbol declared again with another type. */
/*@ Extern Coq (h : Z -> Z) */
/*@ Extern Coq (h : Z) */

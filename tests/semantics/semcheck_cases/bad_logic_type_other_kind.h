/* A logic type name declared again with another kind. */
/*@ Extern Coq (T :: *) */
/*@ Extern Coq (T :: * => *) */

/* A logic type definition under the name of a logic type name. */
/*@ Extern Coq (T :: *) */
/*@ Extern Coq T := list Z */

/* A logic type name under the name of a logic type definition. */
/*@ Extern Coq T := list Z */
/*@ Extern Coq (T :: *) */

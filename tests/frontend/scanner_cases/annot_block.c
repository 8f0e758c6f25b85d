/*@ Require x >= 0 && emp * store(p, v) Ensure __return == 1 */
/*@ With (x: Z) Let Inv Assert Given which implies Branch name Branch clear Branch join Destruct into with where of from by Field Record Declare End Predicate Def Begin else End else forall exists */
/*@ has_permission undef_data_at data_at field_addr pointer_offset Arr __time_cost @markx @ # $ := => ==> <=> :: : . */
/*@ Fill In Invariant FILL IN INVARIANT Extern Coq Extern  Coq include 
 strategies Printing Strategy No @ */
/*@ p->data_at q.store r->( s. {T.f} a ++ b -- c += d >>= e */
/*@ Print internal assertion at number 12a Print user assertion at number x' Print user assertion at number  y */
/*@ struct int do sizeof if return const unsigned long _BitInt */
/*@bye */ /*@by x */ /*@
 by
 y */

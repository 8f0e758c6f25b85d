/*@ Definition Coq foo := bar **/
/*@ Printing Coq Name f := fun x =>
  x * 2 */
//@ Printing Lean Name g
  := h */
/*@ Printing Strategy Name s := */
/*@ Definition Coq*/
int y;

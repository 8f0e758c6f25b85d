/*@ Import Isabelle Main "HOL" (* c *) **/
//@ Import Isabelle Foo */ bar
/*@ Printing Isabelle Name f := g */
/*@ Import Isabelle*/
int x;

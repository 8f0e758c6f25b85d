/* Proof x y_1 */
// Proof a b
/*Proof x*/
/*	Proof

z
*/
int w;

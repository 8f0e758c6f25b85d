int x;
/*@ s == "abc
*/

// expect: failed
// args: --arch 64 --endian little
/* False twin of digraphs: f claims the third element. */
#define SECOND(a) a<:1:>
int f()
  /*@ Require emp
      Ensure __return == 9 */
<%
  int a<:3:> = <%5, 7, 9%>;
  return SECOND(a);
%>

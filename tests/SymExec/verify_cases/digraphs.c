// expect: proved
// args: --arch 64 --endian little
/* Digraphs in code and in a macro body: <: :> are [ ], <% %> are { }. */
#define SECOND(a) a<:1:>
int f()
  /*@ Require emp
      Ensure __return == 7 */
<%
  int a<:3:> = <%5, 7, 9%>;
  return SECOND(a);
%>

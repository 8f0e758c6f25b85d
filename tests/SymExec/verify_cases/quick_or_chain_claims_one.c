// expect: failed
// False twin of quick_or_chain: no disjunct holds in range, so y stays 0.
// Each true case is refuted by the bounds alone, which proves the false case
// without asking; keeping the refuted case instead would prove this claim.
int any_equal(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == 1 */
{
  int y = 0;
  if (x == 100 || x == 101 || x == 102 || x == 103 || x == 104 || x == 105 || x == 106 || x == 107 || x == 108 || x == 109 || x == 110 || x == 111 || x == 112 || x == 113 || x == 114 || x == 115 || x == 116 || x == 117 || x == 118 || x == 119 || x == 120 || x == 121 || x == 122 || x == 123 || x == 124 || x == 125 || x == 126 || x == 127 || x == 128 || x == 129 || x == 130 || x == 131 || x == 132 || x == 133 || x == 134 || x == 135 || x == 136 || x == 137 || x == 138 || x == 139 || x == 140 || x == 141 || x == 142 || x == 143 || x == 144 || x == 145 || x == 146 || x == 147 || x == 148 || x == 149 || x == 150 || x == 151 || x == 152 || x == 153 || x == 154 || x == 155 || x == 156 || x == 157 || x == 158 || x == 159) y = 1;
  return y;
}

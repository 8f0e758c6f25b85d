/* Declares linked, overlapping and nested record shapes plus one global, with no functions. */
struct node {
  int val;
  struct node *next;
};

union u {
  int i;
  unsigned int w;
};

struct holder {
  struct {
    int inner;
  } part;
  int arr[4];
};

int g;

struct pair {
  int val;
  int other;
};

struct wrapper {
  struct node n;
};

/* A singly linked list ending at a null next is counted, searched by value and extended at its
   head. */
struct node {
  int value;
  struct node *next;
};

int list_length(struct node *head) {
  int n = 0;
  for (struct node *p = head; p != 0; p = p->next) {
    n++;
  }
  return n;
}

struct node *list_find(struct node *head, int value) {
  while (head != 0) {
    if (head->value == value) {
      return head;
    }
    head = head->next;
  }
  return 0;
}

void list_push(struct node **head, struct node *n) {
  /* Linked before the head moves, or the old list would be lost; *head may be null. */
  n->next = *head;
  *head = n;
}

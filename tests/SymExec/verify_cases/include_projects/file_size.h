/* Records the size of this header's __FILE__ as an array length, its null included: 29 for
   "include_projects/file_size.h". */
int file_size_of_header[sizeof(__FILE__)];

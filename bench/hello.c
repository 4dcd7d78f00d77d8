/* The yardstick of a program's start-up: a line printed with the C library
   and nothing else. */
#include <stdio.h>

int main(void) {
    puts("hello");
    return 0;
}

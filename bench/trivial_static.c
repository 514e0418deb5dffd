/* The yardstick of the start-up benchmarks: a static Linux program that does nothing. */
int main(void) {
    return 0;
}

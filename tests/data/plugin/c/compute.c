// Pure computation for the execution differential: every export takes
// nothing and returns a value, so three engines can run the same calls.
#define EXPORT(name) __attribute__((export_name(name)))

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

// Returns 6765. The plain double recursion makes this a test of many nested calls, not of
// arithmetic.
EXPORT("fib20") int fib20(void) { return fib(20); }

static unsigned char buffer[4096];

// Bytes 3048 to 4095 stay zero as static storage, yet each still multiplies the sum by 31, so the
// layout counts. The unsigned sum wraps modulo 2^32.
EXPORT("copy_and_sum") unsigned copy_and_sum(void) {
  for (int i = 0; i < 1024; ++i) buffer[i] = (unsigned char)(i * 7);
  __builtin_memcpy(buffer + 1024, buffer, 1024);
  __builtin_memset(buffer + 2048, 3, 1000);
  unsigned sum = 0;
  for (int i = 0; i < 4096; ++i) sum = sum * 31 + buffer[i];
  return sum;
}

static int values[64];

EXPORT("sort_check") int sort_check(void) {
  unsigned seed = 12345;
  for (int i = 0; i < 64; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The shift leaves 24 bits, so values run from -4194304 to 12582911 and the sort has to
    // compare signed numbers.
    values[i] = (int)(seed >> 8) - (1 << 22);
  }
  for (int i = 1; i < 64; ++i) {
    int v = values[i], j = i - 1;
    while (j >= 0 && values[j] > v) {
      values[j + 1] = values[j];
      --j;
    }
    values[j + 1] = v;
  }
  int ok = 1;
  for (int i = 1; i < 64; ++i) ok &= values[i - 1] <= values[i];
  // Gives the smallest value when the order holds and 0 when it does not.
  return ok * values[0];
}

EXPORT("series") double series(void) {
  double s = 0;
  // Odd k adds and even k subtracts: 1 - 1/3 + 1/5 and so on, which nears pi/4. The order of the
  // additions fixes the rounding of the result.
  for (int k = 1; k < 2000; ++k) s += (k % 2 ? 1.0 : -1.0) / (2 * k - 1);
  return 4 * s;
}

EXPORT("mix64") long long mix64(void) {
  unsigned long long x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 100; ++i) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    // 13 and 51 add up to 64, so this rotates left and loses no bits.
    x = (x << 13) | (x >> 51);
  }
  // The cast comes before the division, which is therefore signed and drops the fraction towards
  // zero.
  return (long long)x / -7;
}

EXPORT("float_to_int") int float_to_int(void) {
  // Volatile forces the conversions to happen at run time. The nearest float is 3750000128, too
  // large for int but within unsigned; read as int it is -544967168, and / 1000 gives -544967.
  // Adding (int)-2.5, which is -2, returns -544969.
  volatile float f = 3.75e9f;
  volatile double d = -2.5;
  return (int)(unsigned)f / 1000 + (int)d;
}

(module
  ;; 1025 pages are 64 MiB and 64 KiB: one page over the standard limit.
  (memory (export "memory") 1025)
  (func (export "sketvane_run") (param i32) (result i32) (i32.const 0))
)

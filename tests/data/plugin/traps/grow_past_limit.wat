(module
  (memory (export "memory") 1)
  (table 1 funcref)
  ;; Growing past the store's limits gives -1 and the run goes on; the
  ;; status says both growths were refused and a small one was not.
  (func (export "sketvane_run") (param i32) (result i32)
    (if (i32.ne (memory.grow (i32.const 1024)) (i32.const -1)) (then (return (i32.const 1))))
    (if (i32.ne (table.grow 0 (ref.null func) (i32.const 100000)) (i32.const -1)) (then (return (i32.const 2))))
    (if (i32.ne (memory.grow (i32.const 1)) (i32.const 1)) (then (return (i32.const 3))))
    (i32.const 0))
)

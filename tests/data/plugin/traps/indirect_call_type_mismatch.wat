(module
  (memory (export "memory") 1)
  (type $t (func (result i32)))
  (table 1 funcref)
  (elem (i32.const 0) $f)
  (func $f (param i64) (result i32) (i32.const 0))
  (func (export "sketvane_run") (param i32) (result i32) (call_indirect (type $t) (i32.const 0)))
)

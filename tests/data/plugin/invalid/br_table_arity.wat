(module (func (result i32)
  (block $a (result i32) (block $b (br_table $a $b (i32.const 0) (i32.const 0))) (i32.const 1))))

(module (table 1 externref) (func (call_indirect (type 0) (i32.const 0))) (type (func)))

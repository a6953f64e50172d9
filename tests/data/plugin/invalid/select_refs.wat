(module (func (result funcref) (select (ref.null func) (ref.null func) (i32.const 0))))

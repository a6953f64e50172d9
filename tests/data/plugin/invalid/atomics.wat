;; flags: --enable-threads
(module (memory 1 1 shared) (func (result i32) (i32.atomic.load (i32.const 0))))

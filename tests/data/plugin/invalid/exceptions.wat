;; flags: --enable-exceptions
(module (tag $e) (func (throw $e)))

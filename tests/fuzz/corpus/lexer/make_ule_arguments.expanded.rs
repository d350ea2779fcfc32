// Misused arguments of #[make_ule(...)] and an item it cannot take.
::core::compile_error! { "unexpected end of input, expected identifier" }

::core::compile_error! { "unexpected token" }

::core::compile_error! { "expected identifier, found keyword `struct`" }

::core::compile_error! { "expected one of: `struct`, `enum`, `union`" }

// The least of a JSX runtime that generated React files are type-checked
// against: elements take a class name, data attributes and children; any
// other attribute on an element is an error.

export namespace JSX {
  interface Element {
    readonly element: true;
  }
  interface ElementChildrenAttribute {
    children: {};
  }
  interface HtmlProps {
    className?: string;
    children?: React.ReactNode;
    [data: `data-${string}`]: string;
  }
  interface IntrinsicElements {
    div: HtmlProps;
    p: HtmlProps;
    br: {};
  }
  interface IntrinsicAttributes {
    key?: string | number;
  }
}

export function jsx(type: unknown, props: unknown, key?: unknown): JSX.Element;
export function jsxs(type: unknown, props: unknown, key?: unknown): JSX.Element;
export const Fragment: unique symbol;

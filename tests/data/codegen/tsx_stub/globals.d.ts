// What generated React files take from their surroundings: the React
// namespace for node types, and stylesheets imported for their effect.

declare namespace React {
  type ReactNode = import("./jsx-runtime").JSX.Element | string | number | boolean | null | undefined | ReactNode[];
}

declare module "*.css";

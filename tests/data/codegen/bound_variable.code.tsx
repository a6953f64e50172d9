import "./toolbar.css";

export function Toolbar() {
  return (
    <div className="toolbar">
      <div className="chip"></div>
    </div>
  );
}

/* toolbar.css */
:root {
  --spacing-m: 16px;
  --color-primary-500: #1A4DE5;
}
.toolbar {
  position: relative;
  width: 240px;
  height: 48px;
  display: flex;
  flex-direction: row;
  gap: var(--spacing-m, 16px);
  padding: 8px 8px 8px 8px;
  justify-content: flex-start;
  align-items: flex-start;
  background: var(--color-primary-500, #1A4DE5);
}
.chip {
  display: flex;
  flex-direction: row;
  gap: var(--spacing-m, 16px);
  padding: 4px 4px 4px 4px;
  justify-content: flex-start;
  align-items: flex-start;
}

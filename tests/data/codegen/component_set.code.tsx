import "./button.css";

export interface ButtonProps {
  size?: "Small" | "Large";
  state?: "Default" | "Hover";
}

export function Button({
  size = "Small",
  state = "Default",
}: ButtonProps) {
  return (
    <div className="button" data-size={size} data-state={state}>
      <p className="label">Buy</p>
    </div>
  );
}

/* button.css */
.button {
  position: relative;
  width: 80px;
  height: 32px;
  display: flex;
  flex-direction: row;
  gap: 4px;
  padding: 8px 8px 8px 8px;
  justify-content: flex-start;
  align-items: flex-start;
  background: #0066FF;
}
.label {
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.button[data-size="Large"][data-state="Hover"] {
  width: 120px;
  height: 48px;
  background: #004DE5;
}

<Button size="Large" content={(
  <>
    <p className="extra">Sale</p>
    <div className="dot"></div>
  </>
)} disabled={true} icon={<Star />} label={"Buy \"now\" \\ {x}"} />

import "./button.css";

export interface ButtonProps {
  size?: "Small" | "Large";
  content?: React.ReactNode;
  disabled?: boolean;
  icon?: React.ReactNode;
  label?: string;
}

export function Button({
  size = "Small",
  content,
  disabled = false,
  icon = <Icon />,
  label = "Click",
}: ButtonProps) {
  return (
    <div className="button" data-size={size}>
      <p className="label">{label}</p>
      <div className="content">{content}</div>
    </div>
  );
}

/* button.css */
.button {
  position: relative;
  width: 120px;
  height: 40px;
  display: flex;
  flex-direction: row;
  gap: 8px;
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
.content {
  width: 40px;
  height: 24px;
}

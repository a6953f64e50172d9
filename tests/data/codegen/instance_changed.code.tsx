<Badge label="Sale" />

import "./badge.css";

export interface BadgeProps {
  label?: string;
  showDot?: boolean;
}

export function Badge({
  label = "New",
  showDot = true,
}: BadgeProps) {
  return (
    <div className="badge"></div>
  );
}

/* badge.css */
.badge {
  position: relative;
  width: 60px;
  height: 24px;
}

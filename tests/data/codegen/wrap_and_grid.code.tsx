import "./gallery.css";

export function Gallery() {
  return (
    <div className="gallery">
      <div className="grid">
        <div className="cell"></div>
        <div className="cell-2"></div>
      </div>
      <div className="dot"></div>
    </div>
  );
}

/* gallery.css */
.gallery {
  position: relative;
  width: 300px;
  height: 200px;
  display: flex;
  flex-direction: row;
  flex-wrap: wrap;
  gap: 4px;
  padding: 2px 2px 2px 2px;
  justify-content: space-between;
  align-items: center;
  align-content: space-between;
}
.grid {
  width: 100px;
  height: 100px;
  display: flex;
  flex-direction: row;
  gap: 6px;
  padding: 0px 0px 0px 0px;
  justify-content: flex-start;
  align-items: flex-start;
}
.cell {
  width: 20px;
  height: 20px;
  background: #00FF00;
}
.cell-2 {
  width: 20px;
  height: 20px;
  background: #00FF00;
}
.dot {
  width: 10px;
  height: 10px;
  border-radius: 50%;
  background: #FF0000;
}
